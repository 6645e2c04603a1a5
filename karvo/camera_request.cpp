/*
 * Storage for one camera request, not a queue, and its mark.
 */
#include "karvo/camera_request.h"

namespace qov {

CameraRequest PendingCameraRequest;
int CameraRequestPending = 0;

}  // namespace qov
