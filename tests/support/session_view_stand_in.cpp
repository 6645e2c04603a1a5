#include "tests/support/session_view_stand_in.h"

#include <algorithm>

#include "car/car_race_links.h"
#include "session/car_answers.h"

namespace qov {

namespace {

const SessionViewStandIn* view = nullptr;

Car* ViewedCar() { return view->viewed; }
bool UserView() { return view->userView; }
bool ExternalView() { return view->external; }
bool HeardCar(const Car& car) { return std::find(view->heard.begin(), view->heard.end(), &car) != view->heard.end(); }

}  // namespace

void UseSessionViewStandIn(const SessionViewStandIn* standIn) {
  view = standIn;
  if (!standIn) {
    InstallCarRaceAnswers();
    return;
  }
  // Static because its address is handed over and used after this function returns.
  static CarRaceAnswers answers;
  answers = SessionCarRaceAnswers();
  answers.viewedCar = ViewedCar;
  answers.userView = UserView;
  answers.externalView = ExternalView;
  answers.heardCar = HeardCar;
  SetCarRaceAnswers(&answers);
}

}  // namespace qov
