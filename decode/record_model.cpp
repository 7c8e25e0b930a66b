#include "record_model.h"
