/*
 * Turns a car set-up record into packed bytes and back, reads and writes it as a file or stream
 * body, and clamps its values. Current bodies are unpacked in one step, while older ones are read
 * value by value and converted to today's units. Either way Read fills a local record, checks the
 * stream, validates, and then replaces the caller's record. Writing and comparing both go through
 * the same packed form, so the field order in WalkFields decides the file layout as well as what
 * counts as a difference.
 */
#include "car/car_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "car/car_file_report.h"
#include "core/data_file.h"
#include "core/safe_round.h"
#include "graphics/colours.h"
#include "ui/message_lines.h"
#include "ui/text_table.h"

namespace qov {

// The mask lets a code held as a short of -1 count as 65535. Code 0 gives 0.5, 9362 gives about
// 1.5 and 65535 gives 7.5.
float RatioOfCode(int code) { return 0.5f + 7.0f * static_cast<float>(code & 0xFFFF) / 65535.0f; }

namespace {

constexpr float DEGREE = 0.017453292f;  // radians

// Little-endian field writer and reader over the 120 packed bytes.
struct Packer {
  // Moves on with every byte written, so one Packer must serve a whole walk. Nothing checks the
  // end: the buffer must hold the full record.
  uint8_t* p;
  void operator()(uint8_t v) { *p++ = v; }
  // Low byte first: 0x1234 is stored as 34 12. The casts pick the byte overload; a plain int would
  // be ambiguous between the three.
  void operator()(uint16_t v) {
    (*this)(static_cast<uint8_t>(v));
    (*this)(static_cast<uint8_t>(v >> 8));
  }
  void operator()(float v) {
    uint32_t bits;
    // Copies the bit pattern, not the value, so even a NaN comes back unchanged until Validate
    // replaces it.
    memcpy(&bits, &v, 4);
    (*this)(static_cast<uint16_t>(bits));
    (*this)(static_cast<uint16_t>(bits >> 16));
  }
};
struct Unpacker {
  const uint8_t* p;
  void operator()(uint8_t& v) { v = *p++; }
  void operator()(uint16_t& v) {
    uint8_t lo, hi;
    (*this)(lo);
    (*this)(hi);
    v = static_cast<uint16_t>(lo | (hi << 8));
  }
  void operator()(float& v) {
    uint16_t lo, hi;
    (*this)(lo);
    (*this)(hi);
    // The cast comes before the shift because a uint16_t promotes to int, where a high half of
    // 0x8000 or more would run into the sign bit.
    uint32_t bits = lo | (static_cast<uint32_t>(hi) << 16);
    memcpy(&v, &bits, 4);
  }
};

// One walk over the record's fields in stored order: packing and unpacking
// share it, so the two cannot disagree.
template <class Setup, class Visit>
void WalkFields(Setup& s, Visit& v) {
  // The argument's type selects the stored width, so changing a field's type in the header changes
  // the format too. Setup is const when packing and mutable when unpacking.
  v(s.optionFlags);
  for (auto& b : s.options) v(b);
  v(s.brakeTorque);
  v(s.rearWing);
  v(s.frontWing);
  for (auto& b : s.zero10) v(b);
  v(s.steerLock);
  v(s.parallelSteer);
  v(s.brakeBalance);
  v(s.zero15);
  v(s.centreDiffType);
  v(s.centreViscous);
  v(s.zero18);
  v(s.torqueSplit);
  v(s.zero20);
  v(s.finalDrive);
  for (auto& g : s.gears) v(g);
  v(s.passengers);
  v(s.bodyOption);
  for (auto& b : s.zero38) v(b);
  // The fields above take 40 bytes and each axle another 40: 40 + 2 x 40 = CAR_SETUP_SIZE. The
  // rear axle is stored first.
  for (auto& a : s.axles) {
    v(a.rideHeight);
    v(a.springRate);
    v(a.bumpDamping);
    v(a.reboundDamping);
    v(a.antiRoll);
    v(a.spare);
    v(a.toe);
    v(a.caster);
    v(a.compound);
    v(a.zero27);
    for (auto& b : a.camber) v(b);
    for (auto& b : a.zero30) v(b);
    v(a.diffType);
    v(a.viscousStep);
    v(a.driveLock);
    v(a.coastLock);
    for (auto& p : a.pressure) v(p);
  }
}

uint8_t Clamp8(int v, int low, int high) { return static_cast<uint8_t>(std::clamp(v, low, high)); }
float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }
// Negative values also become 0 here; ride height uses the plain finite test and keeps its sign.
float FinitePositiveOrZero(float v) { return std::isfinite(v) && v >= 0.0f ? v : 0.0f; }
// A viscous step of 0 means the softest one.
uint8_t ViscousStep(int v) { return Clamp8(v == 0 ? 1 : v, 1, 20); }
// The largest code stands for "no ratio" in older tools; keep one below.
uint16_t RatioCode(uint16_t v) { return v == 0xFFFF ? 0xFFFE : v; }

// A value of an old format's float converted into a byte field: rounded,
// held to the byte's range (validation then clamps it to the field's).
uint8_t ByteOf(double v) { return static_cast<uint8_t>(std::clamp(SafeRound(v), 0, 255)); }
// Keeps the low 16 bits, so a stored short of -1 becomes 0xFFFF, the value Read looks for in the
// final drive.
uint16_t Word(DataFile& f) { return static_cast<uint16_t>(f.ReadShort() & 0xFFFF); }

// The head of a body of an older format or sub-version: the fields before
// the axle records.
void ReadOldHead(CarSetup& s, DataFile& f, int version, int sub) {
  s.brakeTorque = f.ReadFloat();
  if (sub == 2) {
    s.rearWing = static_cast<uint8_t>(f.ReadByte());
    s.frontWing = static_cast<uint8_t>(f.ReadByte());
    s.zero10[0] = static_cast<uint8_t>(f.ReadByte());
    s.zero10[1] = static_cast<uint8_t>(f.ReadByte());
  } else {
    // Values without a field today are still read, because each read moves the stream to the next
    // one.
    f.ReadFloat();
    // A full-scale word becomes a percentage by whole division: 65535 / 655 = 100 and 32768 / 655
    // = 50.
    s.brakeBalance = ByteOf(Word(f) / 655);
    Word(f);
    s.rearWing = ByteOf(Word(f) / 655);
    s.frontWing = ByteOf(Word(f) / 655);
  }
  if (version == CAR_SETUP_VERSION) {
    s.steerLock = static_cast<uint8_t>(f.ReadByte());
    s.parallelSteer = static_cast<uint8_t>(f.ReadByte());
    if (sub == 2) {
      s.brakeBalance = static_cast<uint8_t>(f.ReadByte());
    } else {
      // The balance was already taken from the word above, so this byte is passed over.
      f.ReadByte();
    }
    s.zero15 = static_cast<uint8_t>(f.ReadByte());
    s.centreDiffType = static_cast<uint8_t>(f.ReadByte());
    s.centreViscous = static_cast<uint8_t>(f.ReadByte());
    s.zero18 = static_cast<uint8_t>(f.ReadByte());
    s.torqueSplit = static_cast<uint8_t>(f.ReadByte());
    s.zero20 = Word(f);
  } else {
    // Formats before 250 hold radians and fractions here: 0.5236 becomes 30 degrees, and a
    // parallel steer of 0.25 becomes 25 percent.
    s.steerLock = ByteOf(f.ReadFloat() / DEGREE);
    s.parallelSteer = ByteOf(f.ReadFloat() * 100.0);
    // These formats store a viscous step but no type, so the centre differential is set to
    // viscous.
    s.centreDiffType = 1;
    s.centreViscous = ByteOf(f.ReadFloat());
    s.torqueSplit = ByteOf(Word(f) * 100.0 / 65535.0);
  }
  s.finalDrive = Word(f);
  for (uint16_t& g : s.gears) g = Word(f);
  s.passengers = static_cast<uint8_t>(f.ReadByte());
  s.bodyOption = static_cast<uint8_t>(f.ReadByte());
  s.zero38[0] = static_cast<uint8_t>(f.ReadByte());
  s.zero38[1] = static_cast<uint8_t>(f.ReadByte());
}

// One axle record of an older format or sub-version.
void ReadOldAxle(AxleSetup& a, DataFile& f, int version, int sub) {
  // The branches below follow stored order and cannot be rearranged. The sub-version decides the
  // form of toe, camber, pressure and compound; the format version decides the differential's.
  a.rideHeight = f.ReadFloat();
  a.springRate = f.ReadFloat();
  a.bumpDamping = f.ReadFloat();
  a.reboundDamping = f.ReadFloat();
  a.antiRoll = f.ReadFloat();
  a.spare = f.ReadFloat();
  if (sub >= 1) {
    a.toe = static_cast<uint8_t>(f.ReadByte());
    a.caster = static_cast<uint8_t>(f.ReadByte());
    a.compound = static_cast<uint8_t>(f.ReadByte());
    a.zero27 = static_cast<uint8_t>(f.ReadByte());
  } else {
    // Toe as an angle: -0.9 .. +0.9 degrees onto 0..18.
    a.toe = ByteOf((f.ReadFloat() + 0.9 * DEGREE) * 9.0 / (0.9 * DEGREE));
    // No caster is stored here. On a front axle with rigid or wishbone suspension, 0 makes the
    // set-up's application take the reference set-up's caster.
    a.caster = 0;
    a.zero27 = 0;
  }
  if (sub == 2) {
    for (uint8_t& c : a.camber) c = static_cast<uint8_t>(f.ReadByte());
    for (uint8_t& z : a.zero30) z = static_cast<uint8_t>(f.ReadByte());
  } else {
    // One camber angle for both sides: -4.5 .. +4.5 degrees onto 0..90.
    uint8_t c = ByteOf((f.ReadFloat() + 4.5 * DEGREE) * 45.0 / (4.5 * DEGREE));
    a.camber[0] = a.camber[1] = c;
  }
  if (version == CAR_SETUP_VERSION) {
    a.diffType = static_cast<uint8_t>(f.ReadByte());
    a.viscousStep = static_cast<uint8_t>(f.ReadByte());
    a.driveLock = static_cast<uint8_t>(f.ReadByte());
    a.coastLock = static_cast<uint8_t>(f.ReadByte());
  } else {
    // Before format 250 an axle holds just a viscous torque step; the lock percentages get the
    // same 25 as a new record.
    a.diffType = DIFF_VISCOUS;
    a.viscousStep = ByteOf(f.ReadFloat());
    a.driveLock = a.coastLock = 25;
  }
  if (sub == 2) {
    for (uint16_t& p : a.pressure) p = Word(f);
  } else {
    // Pascals in the old form.
    auto kpa = static_cast<uint16_t>(std::clamp(SafeRound(f.ReadFloat() * 0.001), 0, 65535));
    a.pressure[0] = a.pressure[1] = kpa;
  }
  // Sub-version 0 keeps the compound as an int at the end of the record, after the pressure, so it
  // cannot be read with the other bytes above.
  if (sub == 0) a.compound = ByteOf(f.ReadInt());
}

}  // namespace

void CarSetup::Pack(uint8_t out[CAR_SETUP_SIZE]) const {
  Packer io{out};
  WalkFields(*this, io);
}

// Takes the bytes as they are, with no clamping; Read calls Validate afterwards.
void CarSetup::Unpack(const uint8_t in[CAR_SETUP_SIZE]) {
  Unpacker io{in};
  WalkFields(*this, io);
}

void CarSetup::Validate() {
  brakeTorque = FinitePositiveOrZero(brakeTorque);
  rearWing = Clamp8(rearWing, 0, 30);
  frontWing = Clamp8(frontWing, 0, 15);
  // The zero fields are cleared because Differs compares them too, and leftovers there would make
  // equal set-ups look different.
  zero10[0] = zero10[1] = 0;
  steerLock = Clamp8(steerLock, 9, 45);
  parallelSteer = Clamp8(parallelSteer, 0, 100);
  brakeBalance = Clamp8(brakeBalance, 5, 95);
  zero15 = 0;
  centreDiffType = Clamp8(centreDiffType, 0, 1);
  centreViscous = ViscousStep(centreViscous);
  zero18 = 0;
  torqueSplit = Clamp8(torqueSplit, 5, 95);
  zero20 = 0;
  finalDrive = RatioCode(finalDrive);
  for (uint16_t& g : gears) g = RatioCode(g);
  // The car's own option count is checked when the set-up is applied.
  if (bodyOption > 16) bodyOption = 0;
  zero38[0] = zero38[1] = 0;
  for (AxleSetup& a : axles) {
    // May be negative, unlike the rates and dampings below; the car's own range is applied later.
    a.rideHeight = FiniteOrZero(a.rideHeight);
    a.springRate = FinitePositiveOrZero(a.springRate);
    a.bumpDamping = FinitePositiveOrZero(a.bumpDamping);
    a.reboundDamping = FinitePositiveOrZero(a.reboundDamping);
    a.antiRoll = FinitePositiveOrZero(a.antiRoll);
    a.spare = FinitePositiveOrZero(a.spare);
    a.toe = Clamp8(a.toe, 0, 18);
    a.caster = Clamp8(a.caster, 0, 240);
    a.compound = Clamp8(a.compound, 0, 7);
    a.zero27 = 0;
    for (uint8_t& c : a.camber) c = Clamp8(c, 0, 90);
    a.zero30[0] = a.zero30[1] = 0;
    a.diffType = Clamp8(a.diffType, 0, 3);
    a.viscousStep = ViscousStep(a.viscousStep);
    a.driveLock = Clamp8(a.driveLock, 10, 80);
    a.coastLock = Clamp8(a.coastLock, 10, 80);
  }
  // Comes last so that the right side copies left values that are already clamped.
  if (optionFlags & SETUP_SYMMETRIC) CopyAxleDefaults();
}

void CarSetup::CopyAxleDefaults() {
  for (AxleSetup& a : axles) {
    // Camber and pressure are the adjustments stored per side; the others hold one value for the
    // whole axle.
    a.camber[1] = a.camber[0];
    a.pressure[1] = a.pressure[0];
  }
}

bool CarSetup::Read(DataFile& file, int version, bool* noFinalDrive) {
  // Everything is read into this local record, so a failed read leaves the caller's values alone,
  // though the stream has moved on.
  CarSetup s;
  int sub = 0;
  if (version == CAR_SETUP_VERSION) {
    sub = file.ReadByte();
    if (sub > CAR_SETUP_SUB_VERSION) return false;
    for (int i = 0; i < 3; ++i) file.ReadByte();
  }
  if (version == CAR_SETUP_VERSION && sub == CAR_SETUP_SUB_VERSION) {
    uint8_t bytes[CAR_SETUP_SIZE];
    file.ReadBytes(bytes, CAR_SETUP_SIZE);
    s.Unpack(bytes);
  } else {
    if (version == CAR_SETUP_VERSION) {
      // Formats 248 and 249 have no option bytes; their flags stay 0, and the symmetric copy is
      // not made.
      s.optionFlags = static_cast<uint8_t>(file.ReadByte());
      for (uint8_t& o : s.options) o = static_cast<uint8_t>(file.ReadByte());
    }
    ReadOldHead(s, file, version, sub);
    for (AxleSetup& a : s.axles) ReadOldAxle(a, file, version, sub);
  }
  // One check after all the reads covers the whole body, and must come before the record is
  // replaced.
  if (file.Overrun()) return false;
  // Has to be tested before Validate, which turns 0xFFFF into 0xFFFE. On a false return the
  // caller's flag is not written.
  if (noFinalDrive) *noFinalDrive = s.finalDrive == 0xFFFF;
  s.Validate();
  *this = s;
  return true;
}

void CarSetup::Write(DataFile& file) const {
  // The sub-version and three filler bytes match the four that Read takes first, making a body of
  // 124 bytes.
  file.WriteByte(CAR_SETUP_SUB_VERSION);
  for (int i = 0; i < 3; ++i) file.WriteByte(0);
  // A copy is changed because Write is const; a spare of 0.0f packs to four zero bytes.
  CarSetup copy = *this;
  // Its place holds an int 0 in the file.
  for (AxleSetup& a : copy.axles) a.spare = 0;
  uint8_t bytes[CAR_SETUP_SIZE];
  copy.Pack(bytes);
  file.WriteBytes(bytes, CAR_SETUP_SIZE);
}

int CarSetup::Load(const char* path, bool* noFinalDrive) {
  DataFile file;
  int version = 0;
  if (!file.Open(nullptr, path, "KWSETT", nullptr, &version, CAR_SETUP_VERSION)) {
    ReportCarFileFault(file.FailureText(), path);
    return 0;
  }
  if (version < CAR_SETUP_OLDEST_VERSION) {
    ShowMessageCodePage(TX_3a_cnocolon, path, &NamedColours[COLOUR_PASTEL_RED]);
    return 0;
  }
  if (Read(file, version, noFinalDrive)) return 1;
  // Read fails for two reasons, and the overrun state tells which one to report.
  ReportCarFileFault(TX_3a_corruptf, path, file.Overrun() ? "cut short" : "of a later sub-version");
  return 0;
}

int CarSetup::Save(const char* path) const {
  DataFile file;
  if (!file.Create(nullptr, path, "KWSETT", 0, CAR_SETUP_VERSION)) return 0;
  Write(file);
  // A full disk or a lost drive must not look like a saved set-up.
  return file.Close() ? 1 : 0;
}

// Compares packed bytes rather than the structs or the float values, so 0.0 and -0.0 count as
// different. Neither record is validated first.
int CarSetup::Differs(const CarSetup& a, const CarSetup& b) {
  uint8_t pa[CAR_SETUP_SIZE], pb[CAR_SETUP_SIZE];
  a.Pack(pa);
  b.Pack(pb);
  return memcmp(pa, pb, CAR_SETUP_SIZE) != 0 ? 1 : 0;
}

bool CarSetupEntry::ReadFromStream(DataFile& file, int version) {
  // The name waits here until the set-up has been read, so a failure leaves the entry's old name
  // and set-up together.
  char read[CAR_SETUP_NAME_SIZE];
  file.ReadBytes(read, CAR_SETUP_NAME_SIZE);
  if (!setup.Read(file, version)) return false;
  memcpy(name, read, sizeof name);
  return true;
}

}  // namespace qov
