/*
 * Passes the command line and standard output to Agendrix::Main and makes its result the exit
 * status.
 */
#include "agendrix/Agendrix.h"

#include <iostream>

int main(int argc, char** argv)
{
    return Agendrix::Main(argc, argv, std::cout);
}
