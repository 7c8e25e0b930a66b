#pragma once

#include <string>

namespace qav1 {

// A failed file operation as the platform reports it: errno and its description.
struct IoError {
    int number = 0;
    std::string description;
};

}  // namespace qav1
