/*
 * Keeps who sits in which seat on the server and mirrors it on the other copies. SeatPassenger and
 * Eject change a seat and call publishSeats, which rewrites the synchronised list; on a client
 * OnSeatPassengers hands that list to applySeats. Both sides match list entries to Seats by index,
 * so the seat order must be the same on each copy.
 */
#include "game/world/vehicle.h"

#include <charconv>

#include "net/network_manager.h"
#include "game/world/character_driver.h"
#include "game/world/seat.h"

namespace valkor {

void Vehicle::describeNet(NetOps<Vehicle>& n) { n.sync(VALKOR_SYNCED(Vehicle, SeatPassengers), 6); }

void Vehicle::onCreate() {
  if (Seats.empty())
    for (valkor::Seat* s : object().getComponentsInChildren<valkor::Seat>(true)) Seats.push_back(s);
}

void Vehicle::onStartClient() {
  if (!isServer()) seatsPending_ = !applySeats(SeatPassengers);
}

void Vehicle::onFrame() {
  if (seatsPending_) seatsPending_ = !applySeats(SeatPassengers);
  DamageManager::onFrame();
}

int Vehicle::FindFreeSeat() const {
  for (size_t i = 0; i < Seats.size(); ++i)
    if (Seats[i] && Seats[i]->IsFree()) return static_cast<int>(i);
  return -1;
}

int Vehicle::PassengerCount() const {
  int n = 0;
  for (auto& s : Seats)
    if (s && s->passenger) ++n;
  return n;
}

bool Vehicle::SeatPassenger(int seat, CharacterDriver& driver, const std::string& passengerId) {
  if (seat < 0 || seat >= static_cast<int>(Seats.size()) || !Seats[static_cast<size_t>(seat)]) return false;
  valkor::Seat& s = *Seats[static_cast<size_t>(seat)];
  if (!s.IsFree()) return false;
  s.PassengerID = passengerId;
  s.passenger = &driver;
  driver.Attach(*this, s);
  publishSeats();
  return true;
}

void Vehicle::Eject(int seat) {
  if (seat < 0 || seat >= static_cast<int>(Seats.size()) || !Seats[static_cast<size_t>(seat)]) return;
  valkor::Seat& s = *Seats[static_cast<size_t>(seat)];
  // Taken before Release, which clears the reference; the seat is already free and published when
  // OutVehicle runs.
  CharacterDriver* driver = s.passenger.get();
  s.Release();
  publishSeats();
  if (driver) driver->OutVehicle();
}

void Vehicle::EjectAll() {
  for (size_t i = 0; i < Seats.size(); ++i)
    if (Seats[i] && Seats[i]->passenger) Eject(static_cast<int>(i));
}

void Vehicle::publishSeats() {
  std::string list;
  for (auto& s : Seats) {
    uint32_t id = 0;
    // A passenger without a NetIdentity is listed as 0, the same as a free seat.
    if (s && s->passenger)
      if (auto* nid = s->passenger->getComponent<NetIdentity>()) id = nid->netId;
    // Each number gets its own comma: passengers 7 and 12 around a free seat give "7,0,12,".
    list += std::to_string(id) + ",";
  }
  SeatPassengers = list;
}

void Vehicle::OnSeatPassengers(std::string list) {
  if (!isServer()) seatsPending_ = !applySeats(list);
}

// Client side: seat and unseat the local copies of the passengers as the list says.
bool Vehicle::applySeats(const std::string& list) {
  NetworkManager* n = net();
  if (!n) return true;
  bool complete = true;
  size_t seat = 0, start = 0;
  // i runs one past the end so that a last number without a comma is read too. For "7,0," and two
  // seats, the commas at 1 and 3 give the ids 7 and 0, and the seat limit then ends the loop.
  for (size_t i = 0; i <= list.size() && seat < Seats.size(); ++i) {
    if (i < list.size() && list[i] != ',') continue;
    uint32_t id = 0;
    std::from_chars(list.data() + start, list.data() + i, id);
    start = i + 1;
    valkor::Seat* s = Seats[seat++].get();
    if (!s) continue;
    SceneObject* o = id ? n->spawnedObject(id) : nullptr;
    if (id && !o) complete = false;
    CharacterDriver* driver = o ? o->getComponent<CharacterDriver>() : nullptr;
    // The old passenger is detached before a new one is attached; an id whose object is not here
    // yet also empties the seat meanwhile.
    if (s->passenger && s->passenger.get() != driver) {
      s->passenger->Detach();
      s->Release();
    }
    if (driver && s->passenger.get() != driver) {
      s->passenger = driver;
      s->PassengerID = std::to_string(id);
      driver->Attach(*this, *s);
    }
  }
  return complete;
}

}  // namespace valkor
