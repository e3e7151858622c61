#include "machine/machine_data.h"

namespace ncabs::machine {

MachineData machine_data(int set) {
    // Values with many decimals, far from round numbers, different in every
    // axis, every datum and both sets: no program lands on one by chance.
    // The first set is also the one drawn, so its values are moderate, as
    // on a machine whose work zeros lie near each other; the second is wild.
    MachineData data;
    double base = set == 0 ? 0.137251 : -211.673417;
    double step = set == 0 ? 0.370241 : 23.118673;
    double spread = set == 0 ? 31.4159 : 173.2051;
    double k = 1.0;
    for (int offset = 0; offset < 6; ++offset) {
        for (double& v : data.work_offset[offset].v) {
            v = base + step * k + spread * offset;
            k += 1.618034;
        }
    }
    for (Point& reference : data.reference) {
        for (double& v : reference.v) {
            v = (set == 0 ? 12.345678 : -base) + step * k * 0.731;
            k += 1.414214;
        }
    }
    for (double& v : data.start.v) {
        v = base * 0.577 + step * k * 0.389;
        k += 2.718282;
    }
    return data;
}

}  // namespace ncabs::machine
