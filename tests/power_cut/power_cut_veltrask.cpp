// veltrask on the power-cut file system: the repair run, with the layer of
// power_cut_layer.h in front of the file services' system calls. Linked
// once with each screen back end, as veltrask and veltrask-os2 are.
#include <cstdio>

#include "repair/run/run_driver.h"
#include "tests/power_cut/power_cut_layer.h"

int main(int argc, char** argv) {
    const power_cut::layer_settings settings = power_cut::settings_from_environment();
    if (settings.root.empty()) {
        std::fprintf(stderr, "power_cut_veltrask: set VELTRASK_POWER_CUT_ROOT to the tree to record\n");
        return 98;
    }
    power_cut::install_layer(settings);
    repair::run(repair::parse_command_line(argc, argv));
}
