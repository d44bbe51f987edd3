#include "midi/port_id.h"

#include "midi/port_roles.h"

const char* ExtenderPortName(PortId role) { return RoleData(role).unitName; }

std::string ExtenderName(std::size_t extender) { return "Extender " + std::to_string(extender); }

std::string PortName(PortId port) {
  const std::size_t unit = UnitOfPort(port);
  if (unit == 0) return RoleData(port).mainName;
  return ExtenderName(unit) + " " + ExtenderPortName(port);
}
