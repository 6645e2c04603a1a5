// The knowledge file of a racing line, magic "KWPINF": the learned values of
// every line node and the sections' junctions. Points, curvatures, surface
// grip and the section curves are not kept: setting the line up for the car
// makes them again.
#include <cmath>
#include <cstdio>

#include "ai/ai.h"
#include "ai/path_info.h"
#include "core/data_file.h"

namespace qov {

namespace {

constexpr int NODE_BYTES = 28;          // seven floats
constexpr int NODE_BYTES_NO_BANK = 24;  // before the bank was kept
constexpr int SECTION_BYTES = 12;

// A float of the file that is not a number or infinite would reach the
// driver's speeds and steering.
bool ReadFinite(DataFile& file, float& value) {
  value = file.ReadFloat();
  return std::isfinite(value);
}

}  // namespace

void PathInfo::Write(DataFile& file) const {
  file.WriteInt(NodeCount());
  for (const PathInfoNode& p : nodes) {
    file.WriteFloat(p.offset);
    file.WriteFloat(p.targetSpeed);
    file.WriteFloat(p.lateralGrip);
    file.WriteFloat(p.longitudinalGrip);
    file.WriteFloat(p.bank);
    file.WriteFloat(p.direction.x);
    file.WriteFloat(p.direction.y);
  }
  file.WriteInt(static_cast<int32_t>(sections.size()));
  for (const PathSection& s : sections) s.Write(file);
}

bool PathInfo::Save(const char* path) const {
  DataFile file;
  if (!file.Create(nullptr, path, "KWPINF", 0, KNOWLEDGE_FILE_VERSION)) return false;
  Write(file);
  return file.Close();
}

bool PathInfo::Read(DataFile& file, int version, bool* nodeCountDiffers) {
  if (nodeCountDiffers) *nodeCountDiffers = false;
  const int32_t count = file.ReadInt();
  if (file.Overrun()) return false;
  if (count != NodeCount()) {
    if (nodeCountDiffers) *nodeCountDiffers = true;
    return false;
  }
  const bool withBank = version >= KNOWLEDGE_BANK_VERSION;
  const uint64_t nodeBytes = withBank ? NODE_BYTES : NODE_BYTES_NO_BANK;
  if (static_cast<uint64_t>(count) * nodeBytes > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  // Read aside: a refused file leaves the line as it was.
  std::vector<PathInfoNode> read = nodes;
  bool finite = true;
  for (PathInfoNode& p : read) {
    finite &= ReadFinite(file, p.offset);
    finite &= ReadFinite(file, p.targetSpeed);
    finite &= ReadFinite(file, p.lateralGrip);
    finite &= ReadFinite(file, p.longitudinalGrip);
    p.bank = 0;
    if (withBank) finite &= ReadFinite(file, p.bank);
    finite &= ReadFinite(file, p.direction.x);
    finite &= ReadFinite(file, p.direction.y);
    p.direction.z = 0;
  }
  const int32_t sectionCount = file.ReadInt();
  if (!finite || file.Overrun() || sectionCount < 0 || sectionCount > MAX_PATH_SECTIONS ||
      static_cast<uint64_t>(sectionCount) * SECTION_BYTES > file.Remaining()) {
    file.SetOverrun();
    return false;
  }
  // Every section joins two different nodes of the route, and each begins
  // where the one before it ends: the optimiser moves their shared
  // junctions.
  std::vector<PathSection> chain(static_cast<size_t>(sectionCount));
  for (size_t i = 0; i < chain.size(); ++i) {
    PathSection& s = chain[i];
    s.Read(file);
    bool inside = s.start >= 0 && s.start < count && s.end >= 0 && s.end < count && s.start != s.end;
    if (!inside || (i > 0 && s.start != chain[i - 1].end)) {
      file.SetOverrun();
      return false;
    }
  }
  if (file.Overrun()) return false;
  nodes = std::move(read);
  sections = std::move(chain);
  return true;
}

bool PathInfo::Load(const char* path) {
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, path, "KWPINF", nullptr, &version, KNOWLEDGE_FILE_VERSION)) return false;
  if (version < KNOWLEDGE_OLDEST_VERSION) {
    ShowAiFailure("Obsolete info");
    return false;
  }
  bool countDiffers = false;
  if (!Read(file, version, &countDiffers)) {
    ShowAiFailure(countDiffers ? "Wrong number of nodes" : "Damaged info");
    return false;
  }
  return true;
}

void KnowledgeFileName(const char* trackText, const char* driverName, const char* carCode, int skill, char* out,
                       size_t size) {
  char track[16], driver[AI_DRIVER_NAME_SIZE + 1], car[AI_DRIVER_NAME_SIZE + 1];
  FilterAlphanumeric(trackText, sizeof track - 1, track, sizeof track);
  FilterAlphanumeric(driverName, AI_DRIVER_NAME_SIZE, driver, sizeof driver);
  FilterAlphanumeric(carCode, AI_DRIVER_NAME_SIZE, car, sizeof car);
  snprintf(out, size, "data\\knw\\%s_%s_%s_%s.knw", track, driver, car, AiSkillLabel(skill));
}

}  // namespace qov
