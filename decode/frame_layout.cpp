#include "frame_layout.h"
