// Game controllers: wheels, pedals, joysticks, shifters and game pads, read
// through SDL's joystick and game controller interfaces, with force feedback
// through SDL's haptic interface. The controller layer above sees every
// device in one shape: up to 8 axes (X, Y, Z, X rotation, Y rotation, Z
// rotation and two sliders) in -1000..1000, up to 4 hat switches in
// hundredths of degrees and 32 buttons, and a constant force given as a
// direction and a magnitude in -10000..10000.
#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace qov {

constexpr int JOYSTICK_AXES = 8;      // X, Y, Z, Rx, Ry, Rz, slider, second slider
constexpr int JOYSTICK_HATS = 4;
constexpr int JOYSTICK_BUTTONS = 32;
constexpr int JOYSTICK_AXIS_RANGE = 1000;  // raw axis values lie in -1000..1000
constexpr int FORCE_RANGE = 10000;         // force magnitudes lie in -10000..10000
// A hat switch in no direction; directions are hundredths of degrees
// clockwise from up (0 up, 9000 right, 18000 down, 27000 left).
constexpr uint32_t HAT_CENTRED = 0xFFFFFFFFu;

// An attached controller as the system lists it, before it is opened.
struct JoystickIdentity {
  std::string guid;  // 32 hex digits: the maker, the product and its version
  std::string name;
  int32_t id = -1;   // this connection's id: a controller plugged in again gets a new one
};

// What an opened controller offers.
struct JoystickLayout {
  int axes = 0;     // 0..8, in the order X, Y, Z, Rx, Ry, Rz, slider, slider
  int hats = 0;     // 0..4
  int buttons = 0;  // 0..32
  bool forceFeedback = false;
};

struct JoystickState {
  int16_t axes[JOYSTICK_AXES] = {};     // -1000..1000
  uint32_t hats[JOYSTICK_HATS] = {HAT_CENTRED, HAT_CENTRED, HAT_CENTRED, HAT_CENTRED};
  uint8_t buttons[JOYSTICK_BUTTONS] = {};  // non-zero while pressed
};

// A constant force: the direction the force comes from (x, y) and its
// strength. A device with one actuator axis takes the sign from the
// magnitude and ignores the direction.
struct ConstantForce {
  int directionX = 0, directionY = 0;
  int magnitude = 0;  // -10000..10000
};

class JoystickBackend {
 public:
  virtual ~JoystickBackend() = default;
  // Starts and stops the controller subsystem. False when it cannot start
  // (no controllers can be read then; the keyboard and mouse still work).
  virtual bool Start() = 0;
  virtual void Stop() = 0;
  // Once per frame: reads the open controllers and notices controllers
  // plugged in or pulled out.
  virtual void Update() = 0;
  // True once after the set of attached controllers changed (since the
  // last List).
  virtual bool ListChanged() = 0;
  // The attached controllers, in the system's order.
  virtual std::vector<JoystickIdentity> List() = 0;
  // Opens a listed controller. Returns a handle (0 and up) or -1.
  virtual int Open(int32_t id, JoystickLayout* layout) = 0;
  virtual void Close(int handle) = 0;
  // The controller's state at the last Update. False when it was pulled
  // out or cannot be read.
  virtual bool Read(int handle, JoystickState* state) = 0;

  // Force feedback of an opened controller: opens it with auto-centring off
  // and full gain. Returns the actuator axes used (1 or 2), 0 on failure.
  virtual int OpenForce(int handle) = 0;
  // A constant force of infinite length and magnitude 0 on those axes.
  // Returns the effect (0 and up) or -1.
  virtual int CreateConstantForce(int handle, int axes) = 0;
  // Changes the effect in place.
  virtual bool SetConstantForce(int handle, int effect, const ConstantForce& force) = 0;
  virtual bool StartForce(int handle, int effect) = 0;
  // Ends every effect of the controller and its force feedback.
  virtual void CloseForce(int handle) = 0;
};

// The backend the controller layer uses: SDL's unless a test installed
// another. SetJoystickBackend(nullptr) goes back to SDL's.
JoystickBackend& Joysticks();
void SetJoystickBackend(JoystickBackend* backend);
JoystickBackend& SdlJoysticks();

// SDL's raw axis value (-32768..32767) in -1000..1000, rounded, symmetric
// about 0.
int ScaleJoystickAxis(int raw);
// A force magnitude (-10000..10000) as SDL's level (-32767..32767).
int ForceLevel(int magnitude);

// Controllers that exist only in this process, for tests of the whole path
// from a device to the car: SDL's virtual joysticks (no force feedback).
// Attach returns the device's id (as JoystickIdentity::id) or -1; the values
// are SDL's own (axes -32768..32767, hat bits 1 up, 2 right, 4 down, 8 left).
int32_t AttachVirtualJoystick(const char* name, int axes, int buttons, int hats);
bool SetVirtualJoystickAxis(int32_t id, int axis, int value);
bool SetVirtualJoystickButton(int32_t id, int button, bool down);
bool SetVirtualJoystickHat(int32_t id, int hat, int bits);
bool DetachVirtualJoystick(int32_t id);

// Test double: scripted controllers. The test lists devices, sets their
// state and may fail any call; forces sent are recorded.
class FakeJoysticks : public JoystickBackend {
 public:
  struct Device {
    JoystickIdentity identity;
    JoystickLayout layout;
    JoystickState state;
    int forceAxes = 0;  // actuator axes it reports, 0 without force feedback
    bool failRead = false;
    bool failForce = false;
    bool failEffect = false;
    // Filled by the controller layer's calls.
    int openHandle = -1;
    int effects = 0;
    int started = 0;
    std::vector<ConstantForce> forces;  // every force set, in order
  };

  bool Start() override;
  void Stop() override;
  void Update() override {}
  bool ListChanged() override;
  std::vector<JoystickIdentity> List() override;
  int Open(int32_t id, JoystickLayout* layout) override;
  void Close(int handle) override;
  bool Read(int handle, JoystickState* state) override;
  int OpenForce(int handle) override;
  int CreateConstantForce(int handle, int axes) override;
  bool SetConstantForce(int handle, int effect, const ConstantForce& force) override;
  bool StartForce(int handle, int effect) override;
  void CloseForce(int handle) override;

  // Adds a device (plugged in) and returns it; its id is given out here.
  // The record stays in place until the device is pulled.
  Device& Plug(const char* guid, const char* name, int axes, int hats, int buttons, int forceAxes = 0);
  // Removes a device (pulled out): its handle reads no more.
  void Pull(int32_t id);
  Device* Find(int32_t id);
  // The device an open handle reads, or null.
  Device* Opened(int handle);

  std::list<Device> devices;  // in the system's order
  std::vector<int32_t> handles;  // the device id of each handle given out, -1 once closed
  bool failStart = false;
  bool started = false;
  bool changed = false;
  int opened = 0;  // devices open now
  int32_t nextId = 100;
};

}  // namespace qov
