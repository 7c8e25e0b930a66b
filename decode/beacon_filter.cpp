#include "beacon_filter.h"
