#pragma once

#include <QString>
#include <exception>

// How the POS entity form and its dialog show a failure: by its own description ("Bad
// state: " and the message of a state error, the user's text of a NorvaneException).
QString posEntityFailureText(std::exception_ptr error);
