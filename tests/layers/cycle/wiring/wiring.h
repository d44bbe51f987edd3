#pragma once
#include "parts/part.h"
