#pragma once
// A damageable networked vehicle with seats. The server does the seat bookkeeping; every copy
// learns who sits where from one synchronised list (the passengers' object ids, seat by seat, 0
// for a free seat), so that passengers ride along and late joiners see them seated too.

#include <string>
#include <vector>

#include "game/character/damage_manager.h"

namespace valkor {

class Seat;
class CharacterDriver;

class Vehicle : public DamageManager {
  VALKOR_NET_COMPONENT(Vehicle, DamageManager)

 public:
  std::vector<Ref<Seat>> Seats;
  bool NeedParachute = false;  // leaving this vehicle starts a descent
  Synced<std::string> SeatPassengers{this, std::string(), &Vehicle::OnSeatPassengers};

  static void describeNet(NetOps<Vehicle>& n);

  // The index of the first free seat, or -1.
  int FindFreeSeat() const;
  // Server: seats a character's driver in a seat; false when the seat is taken or invalid.
  bool SeatPassenger(int seat, CharacterDriver& driver, const std::string& passengerId);
  // Server: the passenger of the seat leaves the vehicle.
  void Eject(int seat);
  void EjectAll();
  int PassengerCount() const;

  void onCreate() override;
  void onStartClient() override;
  void onFrame() override;

 protected:
  // Writes the seat list from the seats (server).
  void publishSeats();

 private:
  void OnSeatPassengers(std::string list);
  // False while a listed passenger has not reached this copy yet (it is tried again each frame).
  bool applySeats(const std::string& list);
  bool seatsPending_ = false;
};

}  // namespace valkor
