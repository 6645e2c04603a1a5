// What the game session asks of the graphics engine for the race: the view
// type, the viewed car and the camera, the scene, smoke and skid marks.
#pragma once

namespace qov {

class Car;
struct GameSession;

// Changes the view type (ViewMode 0..4); the in-car views 3 and 4 keep
// background mode 3 on the stack while they are shown.
void SetViewType(GameSession* session, int type);
// Makes the car the viewed car and places the camera for it.
void SetViewedCar(GameSession* session, Car* car);
// Places the camera for ViewMode and the viewed car.
void PlaceCamera(GameSession* session);
void DrawRaceScene(GameSession* session, int mirror);
// Cars the scene drew since the session last cleared the count.
extern int CarsDrawn;
// The driver's resting head heading (rad) in the normal in-car view
// (view 3) or the custom view of the viewed car (view 4).
float InCarHeadAngle(int viewMode);

}  // namespace qov
