// The sample data's people: one driver body of boxes bound to an eleven
// bone skeleton (head, torso, pelvis, upper arms, forearms, thighs and
// shins, the limbs in left and right pairs) in four suit colours, its
// steering animations for the single-seaters and the saloons, and the
// helmet that every driver wears.
#pragma once
#include <string>
#include <vector>

#include "core/fixed.h"
#include "graphics/model_node.h"

namespace qov::content {

// The bones of the driver's skeleton, in the rig's order.
enum DriverBone {
  BONE_HEAD, BONE_TORSO, BONE_PELVIS, BONE_UPPER_ARM_R, BONE_UPPER_ARM_L, BONE_FOREARM_R, BONE_FOREARM_L,
  BONE_THIGH_R, BONE_THIGH_L, BONE_SHIN_R, BONE_SHIN_L, DRIVER_BONES
};

// One frame of the steering animation: the bones' transforms in the
// driver's place (the seat, y forward, z up) with the steering wheel
// turned by `turn` radians (positive anticlockwise as the driver sees it).
std::vector<FixedTransform> DriverPose(float turn, bool singleSeater);

// The body model node (points bound to the skeleton's segments by their
// segment bytes; each colour row a suit).
ModelNode BuildDriverBody();
// The helmet, in the axes of the head bone turned half a turn about x.
ModelNode BuildHelmet();

// Writes data\hmn\hmn.hmn, data\hmn\helmet.kwe and the steering
// animations data\move\steer_formula.ban and data\move\steer_seated.ban.
bool WriteHumanModels(const std::string& dataDir, std::string& error);

}  // namespace qov::content
