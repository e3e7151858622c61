// Machine data that neither program holds: the work offsets, the
// reference points of G28 and G30, and where the machine stands when the
// program starts. A conversion is right only if it is right for every
// value of them, so the simulation runs under two sets that differ in every
// value and are unlike the numbers programs hold.
#pragma once

#include "machine/motion.h"

namespace ncabs::machine {

struct MachineData {
    Point work_offset[6];  // G54 to G59: where each work zero lies in machine coordinates
    Point reference[4];    // G28's reference point, and G30's second to fourth
    Point start;           // the machine position when the program starts
};

// The data set 0 or 1.
MachineData machine_data(int set);

// What each machine datum is, by the kind of construct that reads it.
enum class DataKind { WorkOffset, ReferencePoint, MachineOrigin };

}  // namespace ncabs::machine
