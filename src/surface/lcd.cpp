#include "app/surface_bridge.h"

void SurfaceBridge::UpdateLcd(const std::uint8_t* message, std::uint32_t length) {
  (void)message;
  (void)length;
}
