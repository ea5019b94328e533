// The save alone, for the kill tests: loads KOB.CFG from the current folder as the program does,
// takes the record image from the file named by its argument, saves, and prints the save's error
// number and the host's reason: "error 0 host 0".
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "config_file/config_io.h"
#include "platform/dos_files.h"
#include "program/errors.h"

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<char> image{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    if (image.size() > sizeof current_config)
        return 2;
    load_config(&current_config);
    std::memcpy(&current_config, image.data(), image.size());
    const int16_t result = save_config();
    std::printf("error %d host %d\n", result, dos_last_host_error());
    return 0;
}
