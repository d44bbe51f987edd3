#include "app/surface_bridge.h"

void SurfaceBridge::AnnounceActive(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  (void)status;
  (void)data1;
  (void)data2;
}
