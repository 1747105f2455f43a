#include "gui/main/application.h"

int main(int argc, char** argv)
{
    TPelicorApplication app(argc, argv);
    return RunProgram(app);
}
