// A stand-in for the session's view of the cars behind the car's service
// header (car/car_race_links.h): the viewed car, the outside and user
// views, the cars the session hears. The car's other questions keep the
// session's answers.
#pragma once
#include <vector>

namespace qov {

class Car;

struct SessionViewStandIn {
  Car* viewed = nullptr;
  bool external = false;
  bool userView = false;
  std::vector<const Car*> heard;
};

// The car asks `view` from now on; null gives it the session's own answers
// back.
void UseSessionViewStandIn(const SessionViewStandIn* view);

}  // namespace qov
