#include "names/custom_names.h"

#include "app/surface_bridge.h"

bool SurfaceBridge::LoadCustomNames(const char* path) {
  (void)path;
  return true;
}
