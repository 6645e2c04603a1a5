// The race on screen: the five view types and the viewed car, the camera
// placed for them (the follow cameras, the track cameras, the driver's eye
// with its head movement, the custom view), and one frame of the race
// drawn for it: every car with its driver, name tags and projected
// shadows, the world, knocked layout objects and smoke. The session frame
// calls PlaceCamera and DrawRaceScene once a frame, and UpdateGameCamera
// with DrawRaceScene for the mirror.
#pragma once
#include <cstdint>

namespace qov {

class Car;
struct GameSession;

// Changes the view type (ViewMode 0..4); the in-car views 3 and 4 keep
// background mode 3 on the stack while they are shown.
void SetViewType(GameSession* session, int type);
// Makes the car the viewed car and places the camera for it.
void SetViewedCar(GameSession* session, Car* car);
// After a change of view or viewed car: the custom view file of the car
// in the in-car views, the follow camera behind it in view 0.
void UpdateViewForCar(GameSession* session);
// Places CurrentCamera for ViewMode and the viewed car (start place 0
// without one) and sets its view for drawing.
void PlaceCamera(GameSession* session);
// The camera of the in-car views and of the mirror (mirror 1): the eye in
// the viewed car, moved by the head, turned by the look. Nothing without
// a viewed car.
void UpdateGameCamera(GameSession* session, int lookMode, int mirror);
// One frame of the race for the placed camera; mirror 1 for the mirror.
void DrawRaceScene(GameSession* session, int mirror);
// Fills the shadow projectors with the nearest cars (at most 8) that cast
// a projected shadow this frame; writes how many.
void ChooseShadowCars(GameSession* session, int* count, int mirror);
// Cars the scene drew since the session last cleared the count.
extern int CarsDrawn;
// The file that takes the viewed car's next lap of data.
void SetLapDataFileName(const char* name);

// 0 selects the driver's eye, n the viewed car's mount point n.
extern int MountPointIndex;

// The name tag of a car (Car::tag) for a view: its text, colour and place
// when the car is within `limit` metres and its tag in view, else an
// empty text. `name` is the player's name, `lagging` whether the car
// lags.
void BuildNameTag(Car& car, const char* name, int mirror, float limit, float fade);

}  // namespace qov
