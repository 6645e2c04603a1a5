// The game packets a car builds and the car's side of those it receives:
// the condition packet (2), the distance report (48), the pit stop (60),
// the penalty (66), the set-up change (67), the wrong-way warning (68) and
// a remote car's body damage (57).
// Every receiver takes the packet as it arrived, checks its length, the
// player it names and who sent it, and answers false when it refused it.
// Little-endian throughout.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/game_packets.h"

namespace qov {

class Car;

constexpr size_t CONDITION_PACKET_SIZE = 52;
constexpr size_t POSITION_PACKET_SIZE = 68;
constexpr size_t RACE_STATE_SIZE = 16;
constexpr size_t DISTANCE_REPORT_SIZE = 4;
constexpr size_t CAR_SETTINGS_PACKET_SIZE = 124;
constexpr size_t CAR_EVENTS_PACKET_SIZE = 8;
// Full scale of the position packet's speed words: rad/s at engine word
// 65535 and at wheel word 32767 (half a turn a millisecond).
constexpr float ENGINE_WORD_SPEED = 3141.5927f;
constexpr float WHEEL_WORD_SPEED = 3141.5927f;

// Race steps from the start before penalty packets count: the start delay.
constexpr uint32_t RACE_START_DELAY_STEPS = 600;

// Distance report: metres and hundredths of a litre, each sent at most
// at its range's end (2048 m, 192 hundredths); a reader refuses more.
constexpr int MAX_REPORT_METRES = 2048;
constexpr int MAX_REPORT_FUEL = 192;
void WriteDistanceReport(uint8_t packet[DISTANCE_REPORT_SIZE], int metres, int fuel);
bool ReadDistanceReport(const uint8_t* packet, size_t length, int& metres, int& fuel);

// Receivers. `sender` is the connection the packet came from; a packet
// about a player is taken from the host or from the connection that owns
// the player. The wrong-way warning comes from the host alone.
bool ReceiveConditionPacket(const uint8_t* packet, size_t length, int sender);
bool ReceivePitStopPacket(const uint8_t* packet, size_t length, int sender);
bool ReceivePenaltyPacket(const uint8_t* packet, size_t length, int sender);
bool ReceiveCarSettingsPacket(const uint8_t* packet, size_t length, int sender);
bool ReceiveWrongWayPacket(const uint8_t* packet, size_t length, int sender);
// A body-damage impact of a car driven elsewhere (packet 57): the body is
// dented again at its next step.
bool ReceiveCarEventsPacket(const uint8_t* packet, size_t length, int sender);

}  // namespace qov
