#pragma once

class ConnectingErrorViewController;
class WelcomeViewController;

// The builder of each interface file, for the table of InterfaceFiles.
void buildWelcomeInterface(WelcomeViewController& owner);
void buildConnectingErrorInterface(ConnectingErrorViewController& owner);
