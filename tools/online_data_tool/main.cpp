// online-data-tool: the online service's data formats from the command line (see online_data_tool.h).
#include "tools/online_data_tool/online_data_tool.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string output;
    std::string errors;
    const int code = OnlineData::RunCommand(arguments, output, errors);
    std::cout << output;
    std::cerr << errors;
    return code;
}
