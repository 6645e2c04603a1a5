// Drumel: the viewed car's motion streamed to an outside program (a motion
// platform, a gauge display) as small UDP datagrams. The stream only sends.
// Its destination is the "Drumel IP " and "Drumel Port " settings, or the
// Karvo client's address when that client starts the stream.
#pragma once
#include <cstdint>

namespace qov {

constexpr int DRUMEL_PACKET_SIZE = 64;
constexpr int DRUMEL_PACKET_WITH_ID = 68;

// What one packet says of the car: world axes x and y horizontal, z up.
struct DrumelMotion {
  uint32_t step = 0;           // the race's step counter
  float angularVelocity[3] = {};  // rad/s
  float forward[3] = {};       // the car's forward axis in world coordinates
  float up[3] = {};            // its up axis
  float acceleration[3] = {};  // m/s2
  float velocity[3] = {};      // m/s
  int32_t position[3] = {};    // 16.16 m
};

// Heading, pitch and roll (rad) of a car's forward and up axes: each 0
// where the axes do not fix it (a car pointing straight up has none).
void DrumelAngles(const float forward[3], const float up[3], float& heading, float& pitch, float& roll);
// The packet's bytes; its size (64, or 68 with a non-zero ID).
int BuildDrumelPacket(const DrumelMotion& m, int id, uint8_t out[DRUMEL_PACKET_WITH_ID]);

// Whether this session frame sends a packet.
struct DrumelGate {
  uint32_t step = 0;        // the race's step counter
  bool viewedCar = false;
  int viewMode = 0;         // 3 and 4 are the in-car views
  bool multiplayer = false;
  bool viewedIsOwn = false; // the viewed car is this computer's own
  int sessionState = 0;     // 2 racing, 3 replay
};
bool DrumelShouldSend(const DrumelGate& g);

class Drumel {
 public:
  // Opens the stream to the configured address: 1, or 0 with its message.
  static int UDPConnect();
  static void Close();
  static bool IsOpen();
  // Sends the motion (64 or 68 bytes) when the gate lets it; notes the step.
  static void SendMotion(const DrumelMotion& m, const DrumelGate& g);
  static void Send(const uint8_t* packet, int size);
};

}  // namespace qov
