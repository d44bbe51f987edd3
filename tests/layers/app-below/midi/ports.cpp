// A part that reaches up to the object that wires it.
#include "app/bridge.h"
