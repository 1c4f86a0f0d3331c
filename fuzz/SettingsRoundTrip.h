#pragma once

class UserDefaults;

// Whatever the settings hold is saved and read back equal: the program never writes a settings file that its
// next start would refuse or read otherwise. Ends the process, a finding, when it does not hold.
void checkSettingsRoundTrip(UserDefaults& defaults);
