// Writer of the object model format (KWEOBJ files and the model sections
// that other files embed). The program only reads this format; the content
// builder and the tests write it from in-memory model nodes.
#pragma once
#include <string>

#include "graphics/model_node.h"

namespace qov {
class DataFile;
}

namespace qov::content {

// One node record and its sub-nodes at the file's position. The root's part
// names are written from version 249 on. Skin texture names are written as
// they stand in the node (the stored form, without the car code that the
// reader puts in front).
void WriteModelNode(DataFile& file, const ModelNode& node, int version, bool isRoot);

// A whole object model file: header "KWEOBJ", 0, version, then the root.
bool WriteObjectModel(const std::string& path, const ModelNode& root, int version);

}  // namespace qov::content
