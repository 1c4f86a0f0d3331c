#pragma once

// The look of every menu of the program: a dark plate, quiet grey titles, the accent under the chosen one.
const char* menuStyleSheet();
