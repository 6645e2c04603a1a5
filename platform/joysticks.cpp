/*
 * Reads game controllers through SDL, plays constant forces on them and can create virtual
 * joysticks. A caller starts the backend, calls Update regularly, lists the devices when the list
 * has changed, and opens one by its instance id to get a small handle for reading and force
 * feedback. Axis values and force levels pass through two scaling functions that convert between
 * SDL's 16 bit range and the program's own units. Another backend can be installed in place of the
 * SDL one, and Joysticks returns whichever is in force.
 */
#include "platform/joysticks.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace qov {

namespace {

// A game pad that SDL knows by its mapping is read in that mapping's order,
// so that every pad offers its sticks, triggers, buttons and pad the same
// way: sticks on X/Y and Rx/Ry, the triggers on Z and Rz.
const SDL_GameControllerAxis PAD_AXES[] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,  SDL_CONTROLLER_AXIS_TRIGGERLEFT,
    SDL_CONTROLLER_AXIS_RIGHTX, SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};
// Has to match the number of entries in PAD_AXES, since Read uses it as the loop bound over that
// table.
constexpr int PAD_AXIS_COUNT = 6;
// Its buttons but the direction pad, which becomes hat switch 0.
const SDL_GameControllerButton PAD_BUTTONS[] = {
    SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,           SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,          SDL_CONTROLLER_BUTTON_BACK,        SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,   SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, SDL_CONTROLLER_BUTTON_MISC1,
    SDL_CONTROLLER_BUTTON_PADDLE1,    SDL_CONTROLLER_BUTTON_PADDLE2,     SDL_CONTROLLER_BUTTON_PADDLE3,
    SDL_CONTROLLER_BUTTON_PADDLE4,    SDL_CONTROLLER_BUTTON_TOUCHPAD,
};
constexpr int PAD_BUTTON_COUNT = sizeof PAD_BUTTONS / sizeof PAD_BUTTONS[0];

// SDL's hat bits (1 up, 2 right, 4 down, 8 left) as hundredths of degrees.
uint32_t HatDirection(int bits) {
  switch (bits) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    // No direction pressed, or an impossible mix such as up with down, reads as centred.
    default: return HAT_CENTRED;
  }
}

// SDL's device index shifts when devices come and go, while the instance id stays with one
// connection. So indices are looked up just before use and not stored. Returns -1 if the device is
// gone.
int DeviceIndexOf(int32_t id) {
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; i++) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  }
  return -1;
}

// The SDL implementation. Handles are positions in open_, and a slot with no joystick is free for
// the next Open.
class SdlBackend : public JoystickBackend {
 public:
  bool Start() override;
  void Stop() override;
  void Update() override;
  bool ListChanged() override { return changed_; }
  std::vector<JoystickIdentity> List() override;
  int Open(int32_t id, JoystickLayout* layout) override;
  void Close(int handle) override;
  bool Read(int handle, JoystickState* state) override;
  int OpenForce(int handle) override;
  int CreateConstantForce(int handle, int axes) override;
  bool SetConstantForce(int handle, int effect, const ConstantForce& force) override;
  bool StartForce(int handle, int effect) override;
  void CloseForce(int handle) override;

 private:
  // One open controller. If pad is set it owns the joystick, and closing the pad closes both;
  // otherwise the joystick is closed itself.
  struct OpenDevice {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* pad = nullptr;  // set for a mapped game pad
    SDL_Haptic* haptic = nullptr;
    // Kept so that a repeated OpenForce can answer without opening the haptic device again.
    int hapticAxes = 0;
    std::map<int, int> effectAxes;  // effect -> actuator axes
  };
  // Returns null for a handle out of range or a closed slot, the one check the methods rely on.
  // The pointer goes into open_ and must not be kept across Open, which may grow the vector.
  OpenDevice* Device(int handle) {
    if (handle < 0 || handle >= static_cast<int>(open_.size()) || !open_[handle].joystick) return nullptr;
    return &open_[handle];
  }
  void CurrentIds(std::vector<int32_t>& ids);

  bool started_ = false;
  bool haptics_ = false;
  // Set by Start and Update and cleared only by List or Stop, so a change is not lost if nobody
  // asks for some frames.
  bool changed_ = false;
  std::vector<OpenDevice> open_;
  // listed_ holds the ids as of the last List call and now_ those of the latest Update. Keeping
  // now_ as a member reuses its memory from frame to frame.
  std::vector<int32_t> listed_, now_;
};

// Repeated calls succeed without taking further SDL references, so a single Stop undoes them all.
bool SdlBackend::Start() {
  if (started_) return true;
  // The program releases the controllers itself when its window loses the
  // focus; while they are held they read whatever window has it.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
  // Force feedback is a bonus: controllers are read without it.
  haptics_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
  // The states are read once a frame; queued events of every axis move
  // would only fill the window's event queue.
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_GameControllerEventState(SDL_IGNORE);
  started_ = true;
  CurrentIds(listed_);
  // Makes the first ListChanged answer true, so that a caller lists the devices already plugged
  // in.
  changed_ = true;
  return true;
}

void SdlBackend::Stop() {
  if (!started_) return;
  // Devices are closed while SDL's subsystems are still running, because their pointers are no
  // longer valid after the shutdown. Close skips the free slots.
  for (int h = 0; h < static_cast<int>(open_.size()); h++) Close(h);
  open_.clear();
  // Haptics are shut down only if they started, to keep SDL's reference count balanced.
  if (haptics_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
  started_ = haptics_ = changed_ = false;
  listed_.clear();
}

void SdlBackend::CurrentIds(std::vector<int32_t>& ids) {
  ids.clear();
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; i++) ids.push_back(SDL_JoystickGetDeviceInstanceID(i));
}

void SdlBackend::Update() {
  if (!started_) return;
  // Reads every open device and looks for devices plugged in or pulled out.
  SDL_GameControllerUpdate();
  CurrentIds(now_);
  // Compares ids and not just the count: a pad pulled out and plugged in again gets a new id, so
  // the swap is noticed even though the number is the same.
  if (now_ != listed_) changed_ = true;
}

std::vector<JoystickIdentity> SdlBackend::List() {
  std::vector<JoystickIdentity> list;
  if (!started_) return list;
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; i++) {
    JoystickIdentity id;
    // A GUID is written as 32 hex digits and a terminating zero.
    char guid[33];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(i), guid, sizeof guid);
    id.guid = guid;
    const char* name = SDL_IsGameController(i) ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
    // SDL may have no name for a device and return null, which a std::string must not be given.
    id.name = name ? name : "";
    id.id = SDL_JoystickGetDeviceInstanceID(i);
    list.push_back(id);
  }
  // The current devices become the new baseline for Update, and the change flag is cleared along
  // with it.
  CurrentIds(listed_);
  changed_ = false;
  return list;
}

// Opens the device and returns its handle, or -1 if it is gone or will not open. The layout is
// written only on success and may be null.
int SdlBackend::Open(int32_t id, JoystickLayout* layout) {
  if (!started_) return -1;
  int index = DeviceIndexOf(id);
  if (index < 0) return -1;
  OpenDevice device;
  JoystickLayout l;
  if (SDL_IsGameController(index)) {
    device.pad = SDL_GameControllerOpen(index);
    if (!device.pad) return -1;
    device.joystick = SDL_GameControllerGetJoystick(device.pad);
    l.axes = PAD_AXIS_COUNT;
    l.hats = 1;
    l.buttons = PAD_BUTTON_COUNT;
  } else {
    device.joystick = SDL_JoystickOpen(index);
    if (!device.joystick) return -1;
    // SDL reports errors as negative counts, which become 0 here, and devices with more controls
    // than JoystickState can hold are cut to its limits.
    l.axes = std::clamp(SDL_JoystickNumAxes(device.joystick), 0, JOYSTICK_AXES);
    l.hats = std::clamp(SDL_JoystickNumHats(device.joystick), 0, JOYSTICK_HATS);
    l.buttons = std::clamp(SDL_JoystickNumButtons(device.joystick), 0, JOYSTICK_BUTTONS);
  }
  l.forceFeedback = haptics_ && SDL_JoystickIsHaptic(device.joystick) == 1;
  if (layout) *layout = l;
  // Reuses the first free slot and never moves an open one, so handles already given out stay
  // valid.
  for (int h = 0; h < static_cast<int>(open_.size()); h++) {
    if (!open_[h].joystick) {
      open_[h] = device;
      return h;
    }
  }
  open_.push_back(device);
  return static_cast<int>(open_.size()) - 1;
}

void SdlBackend::Close(int handle) {
  OpenDevice* d = Device(handle);
  if (!d) return;
  // The haptic device was opened from this joystick and has to be closed before it.
  CloseForce(handle);
  if (d->pad) {
    SDL_GameControllerClose(d->pad);
  } else {
    SDL_JoystickClose(d->joystick);
  }
  *d = OpenDevice();
}

// Fills a local state first, so *state is unchanged if the device is closed or has been unplugged.
// Axes and buttons beyond what the device has keep the defaults of JoystickState.
bool SdlBackend::Read(int handle, JoystickState* state) {
  OpenDevice* d = Device(handle);
  if (!d || !SDL_JoystickGetAttached(d->joystick)) return false;
  JoystickState s;
  if (d->pad) {
    for (int k = 0; k < PAD_AXIS_COUNT; k++) {
      // Sticks run both ways, but SDL reports a trigger from 0 to 32767, so a released trigger
      // reads 0 and a full one reaches the positive end.
      s.axes[k] = static_cast<int16_t>(ScaleJoystickAxis(SDL_GameControllerGetAxis(d->pad, PAD_AXES[k])));
    }
    for (int b = 0; b < PAD_BUTTON_COUNT; b++) s.buttons[b] = SDL_GameControllerGetButton(d->pad, PAD_BUTTONS[b]);
    int bits = 0;
    if (SDL_GameControllerGetButton(d->pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) bits |= SDL_HAT_UP;
    if (SDL_GameControllerGetButton(d->pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) bits |= SDL_HAT_RIGHT;
    if (SDL_GameControllerGetButton(d->pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) bits |= SDL_HAT_DOWN;
    if (SDL_GameControllerGetButton(d->pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) bits |= SDL_HAT_LEFT;
    // The direction pad is turned into hat bits so it shares HatDirection with real hats: up and
    // right together give 1 | 2 = 3, which reads as 4500.
    s.hats[0] = HatDirection(bits);
  } else {
    SDL_Joystick* j = d->joystick;
    int axes = std::min(SDL_JoystickNumAxes(j), JOYSTICK_AXES);
    for (int k = 0; k < axes; k++) s.axes[k] = static_cast<int16_t>(ScaleJoystickAxis(SDL_JoystickGetAxis(j, k)));
    int hats = std::min(SDL_JoystickNumHats(j), JOYSTICK_HATS);
    for (int h = 0; h < hats; h++) s.hats[h] = HatDirection(SDL_JoystickGetHat(j, h));
    int buttons = std::min(SDL_JoystickNumButtons(j), JOYSTICK_BUTTONS);
    for (int b = 0; b < buttons; b++) s.buttons[b] = SDL_JoystickGetButton(j, b);
  }
  *state = s;
  return true;
}

// Returns the number of force axes, 1 or 2, or 0 if the device cannot play a constant force. This
// must succeed before effects can be created.
int SdlBackend::OpenForce(int handle) {
  OpenDevice* d = Device(handle);
  if (!d || !haptics_) return 0;
  if (d->haptic) return d->hapticAxes;
  SDL_Haptic* h = SDL_HapticOpenFromJoystick(d->joystick);
  if (!h) return 0;
  unsigned int offers = SDL_HapticQuery(h);
  if (!(offers & SDL_HAPTIC_CONSTANT)) {
    SDL_HapticClose(h);
    return 0;
  }
  // The program's force is the whole force: the device adds no centring
  // spring of its own.
  if (offers & SDL_HAPTIC_AUTOCENTER) SDL_HapticSetAutocenter(h, 0);
  if (offers & SDL_HAPTIC_GAIN) SDL_HapticSetGain(h, 100);
  d->haptic = h;
  d->hapticAxes = std::clamp(SDL_HapticNumAxes(h), 1, 2);
  return d->hapticAxes;
}

// Builds the SDL description of a constant force that lasts until it is changed or stopped. With
// fewer than two axes, or with no direction given, the force acts along the first axis only.
SDL_HapticEffect ConstantEffect(int axes, const ConstantForce& force) {
  SDL_HapticEffect e;
  // The effect is a union with many fields left unset below, so zeroing gives no delay, no
  // envelope and no trigger button.
  SDL_memset(&e, 0, sizeof e);
  e.type = SDL_HAPTIC_CONSTANT;
  e.constant.direction.type = SDL_HAPTIC_CARTESIAN;
  e.constant.length = SDL_HAPTIC_INFINITY;
  if (axes < 2 || (force.directionX == 0 && force.directionY == 0)) {
    // One axis: the signed magnitude pushes along it.
    e.constant.direction.dir[0] = 1;
    e.constant.level = static_cast<Sint16>(ForceLevel(force.magnitude));
  } else {
    e.constant.direction.dir[0] = force.directionX;
    e.constant.direction.dir[1] = force.directionY;
    e.constant.level = static_cast<Sint16>(ForceLevel(std::abs(force.magnitude)));
  }
  return e;
}

// Uploads the effect with a default force; SetConstantForce gives it its real strength later. The
// axis count is remembered, as each update has to build the whole description again.
int SdlBackend::CreateConstantForce(int handle, int axes) {
  OpenDevice* d = Device(handle);
  if (!d || !d->haptic) return -1;
  SDL_HapticEffect e = ConstantEffect(axes, ConstantForce{});
  int effect = SDL_HapticNewEffect(d->haptic, &e);
  if (effect < 0) return -1;
  d->effectAxes[effect] = axes;
  return effect;
}

bool SdlBackend::SetConstantForce(int handle, int effect, const ConstantForce& force) {
  OpenDevice* d = Device(handle);
  if (!d || !d->haptic) return false;
  auto it = d->effectAxes.find(effect);
  // Only effect ids created through this handle are accepted, so an id from another device or from
  // before CloseForce fails here.
  if (it == d->effectAxes.end()) return false;
  SDL_HapticEffect e = ConstantEffect(it->second, force);
  return SDL_HapticUpdateEffect(d->haptic, effect, &e) == 0;
}

bool SdlBackend::StartForce(int handle, int effect) {
  OpenDevice* d = Device(handle);
  if (!d || !d->haptic || !d->effectAxes.count(effect)) return false;
  return SDL_HapticRunEffect(d->haptic, effect, 1) == 0;
}

// Destroys the effects before closing the device that owns them. The controller itself stays open
// for reading, and OpenForce may be called again.
void SdlBackend::CloseForce(int handle) {
  OpenDevice* d = Device(handle);
  if (!d || !d->haptic) return;
  for (const auto& [effect, axes] : d->effectAxes) SDL_HapticDestroyEffect(d->haptic, effect);
  d->effectAxes.clear();
  SDL_HapticClose(d->haptic);
  d->haptic = nullptr;
  d->hapticAxes = 0;
}

JoystickBackend* installed = nullptr;

// The virtual devices of this process and the joystick each is set through.
std::map<int32_t, SDL_Joystick*> virtualDevices;

}  // namespace

// Adding half the divisor before dividing rounds to the nearest step: raw 16 gives 0, raw 17 gives
// 1 and 16384 gives 500. The sign is put back afterwards, so both directions round alike.
int ScaleJoystickAxis(int raw) {
  raw = std::clamp(raw, -32768, 32767);
  // -32767..32767 maps onto -1000..1000 with 0 at 0; -32768 reads as -32767.
  int a = std::abs(raw) > 32767 ? 32767 : std::abs(raw);
  int scaled = (a * JOYSTICK_AXIS_RANGE * 2 + 32767) / (32767 * 2);
  return raw < 0 ? -scaled : scaled;
}

// The same rounding the other way: half of FORCE_RANGE gives 16384 and the full range 32767.
// Clamping first keeps the result within the 16 bits that ConstantEffect casts it to.
int ForceLevel(int magnitude) {
  magnitude = std::clamp(magnitude, -FORCE_RANGE, FORCE_RANGE);
  int a = std::abs(magnitude);
  int level = (a * 32767 * 2 + FORCE_RANGE) / (FORCE_RANGE * 2);
  return magnitude < 0 ? -level : level;
}

// The backend is created at the first call and lives to the end of the program. Its SDL resources
// are released by Stop.
JoystickBackend& SdlJoysticks() {
  static SdlBackend backend;
  return backend;
}

JoystickBackend& Joysticks() { return installed ? *installed : SdlJoysticks(); }
// The caller keeps ownership, so the backend must outlive its use here. Null brings back the SDL
// backend.
void SetJoystickBackend(JoystickBackend* backend) { installed = backend; }

// Creates a joystick in software and returns its instance id, or -1. Each attached device holds
// one reference to SDL's joystick subsystem until DetachVirtualJoystick, and every failure path
// gives it back.
int32_t AttachVirtualJoystick(const char* name, int axes, int buttons, int hats) {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return -1;
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_WHEEL;
  desc.naxes = static_cast<Uint16>(axes);
  desc.nbuttons = static_cast<Uint16>(buttons);
  desc.nhats = static_cast<Uint16>(hats);
  desc.name = name;
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return -1;
  }
  int32_t id = SDL_JoystickGetDeviceInstanceID(index);
  // SDL sets virtual controls through an open joystick, so it is kept open for the life of the
  // device.
  SDL_Joystick* j = SDL_JoystickOpen(index);
  if (!j) {
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return -1;
  }
  virtualDevices[id] = j;
  return id;
}

namespace {
SDL_Joystick* VirtualDevice(int32_t id) {
  auto it = virtualDevices.find(id);
  return it == virtualDevices.end() ? nullptr : it->second;
}
}  // namespace

// As with the button and hat setters below, SDL shows the new value at its next joystick update,
// so a backend Update has to come before Read.
bool SetVirtualJoystickAxis(int32_t id, int axis, int value) {
  SDL_Joystick* j = VirtualDevice(id);
  return j && SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(std::clamp(value, -32768, 32767))) == 0;
}

bool SetVirtualJoystickButton(int32_t id, int button, bool down) {
  SDL_Joystick* j = VirtualDevice(id);
  return j && SDL_JoystickSetVirtualButton(j, button, down ? 1 : 0) == 0;
}

bool SetVirtualJoystickHat(int32_t id, int hat, int bits) {
  SDL_Joystick* j = VirtualDevice(id);
  return j && SDL_JoystickSetVirtualHat(j, hat, static_cast<Uint8>(bits)) == 0;
}

// Returns whether SDL removed the device. The joystick, the map entry and the subsystem reference
// are released even if it did not, so the id is unknown afterwards.
bool DetachVirtualJoystick(int32_t id) {
  SDL_Joystick* j = VirtualDevice(id);
  if (!j) return false;
  // Looked up now, as the index returned at attach time may have shifted since.
  int index = DeviceIndexOf(id);
  bool detached = index >= 0 && SDL_JoystickDetachVirtual(index) == 0;
  SDL_JoystickClose(j);
  virtualDevices.erase(id);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  return detached;
}

}  // namespace qov
