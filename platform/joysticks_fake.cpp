// The scripted controllers of the tests.
#include <algorithm>

#include "platform/joysticks.h"

namespace qov {

// Plays the controller system from a list of scripted devices that the test fills through Plug and
// changes directly. A handle is an index into handles, which holds a device id, and calls go from
// handle to id to device. Opening and listing work only after a successful Start, which also marks
// the list as changed so that the devices already plugged in get noticed. Forces set on an effect
// are kept in the device's record for the test to read.
bool FakeJoysticks::Start() {
  if (failStart) return false;
  started = true;
  changed = true;
  return true;
}

void FakeJoysticks::Stop() {
  // This runs over closed handles too; Close skips them because their id is -1.
  for (int h = 0; h < static_cast<int>(handles.size()); h++) Close(h);
  started = false;
}

bool FakeJoysticks::ListChanged() { return started && changed; }

std::vector<JoystickIdentity> FakeJoysticks::List() {
  std::vector<JoystickIdentity> list;
  if (!started) return list;
  for (const Device& d : devices) list.push_back(d.identity);
  changed = false;
  return list;
}

FakeJoysticks::Device* FakeJoysticks::Find(int32_t id) {
  for (Device& d : devices) {
    if (d.identity.id == id) return &d;
  }
  return nullptr;
}

FakeJoysticks::Device* FakeJoysticks::Opened(int handle) {
  if (handle < 0 || handle >= static_cast<int>(handles.size())) return nullptr;
  // A closed handle holds -1, which matches no id given out by Plug (they count up from 100), and
  // a pulled device has left the list, so both give null.
  return Find(handles[handle]);
}

int FakeJoysticks::Open(int32_t id, JoystickLayout* layout) {
  Device* d = started ? Find(id) : nullptr;
  if (!d) return -1;
  if (layout) *layout = d->layout;
  // Handles are not reused: after two opens the next one gets 2, even if 0 and 1 are closed.
  d->openHandle = static_cast<int>(handles.size());
  handles.push_back(id);
  opened++;
  return d->openHandle;
}

void FakeJoysticks::Close(int handle) {
  if (handle < 0 || handle >= static_cast<int>(handles.size()) || handles[handle] < 0) return;
  // A device pulled while open is no longer found, yet its handle is still marked closed and the
  // open count still drops.
  if (Device* d = Find(handles[handle])) {
    d->openHandle = -1;
    d->effects = 0;
  }
  handles[handle] = -1;
  opened--;
}

bool FakeJoysticks::Read(int handle, JoystickState* state) {
  Device* d = Opened(handle);
  if (!d || d->failRead) return false;
  *state = d->state;
  return true;
}

int FakeJoysticks::OpenForce(int handle) {
  Device* d = Opened(handle);
  if (!d || d->failForce) return 0;
  return d->forceAxes;
}

int FakeJoysticks::CreateConstantForce(int handle, int) {
  Device* d = Opened(handle);
  if (!d || d->failEffect || d->forceAxes == 0) return -1;
  // The old count is the new effect's number: after two calls effects is 2, and 0 and 1 are valid.
  return d->effects++;
}

bool FakeJoysticks::SetConstantForce(int handle, int effect, const ConstantForce& force) {
  Device* d = Opened(handle);
  if (!d || effect < 0 || effect >= d->effects) return false;
  d->forces.push_back(force);
  return true;
}

bool FakeJoysticks::StartForce(int handle, int effect) {
  Device* d = Opened(handle);
  if (!d || effect < 0 || effect >= d->effects) return false;
  d->started++;
  return true;
}

void FakeJoysticks::CloseForce(int handle) {
  if (Device* d = Opened(handle)) d->effects = 0;
}

FakeJoysticks::Device& FakeJoysticks::Plug(const char* guid, const char* name, int axes, int hats, int buttons,
                                           int forceAxes) {
  Device d;
  d.identity.guid = guid;
  d.identity.name = name;
  d.identity.id = nextId++;
  d.layout.axes = axes;
  d.layout.hats = hats;
  d.layout.buttons = buttons;
  d.layout.forceFeedback = forceAxes > 0;
  d.forceAxes = forceAxes;
  // A std::list keeps its elements in place, so the returned reference survives later plugs and
  // pulls of other devices.
  devices.push_back(d);
  changed = true;
  return devices.back();
}

void FakeJoysticks::Pull(int32_t id) {
  devices.remove_if([id](const Device& d) { return d.identity.id == id; });
  changed = true;
}

}  // namespace qov
