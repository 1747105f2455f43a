/*
 * Sets the program's number conventions before the application object is created, then runs the
 * program.
 */
#include "gui/main/application.h"
#include "metrology/number_format.h"

int main(int argc, char** argv)
{
    UseProgramNumberConventions();
    TPelicorApplication app(argc, argv);
    return RunProgram(app);
}
