#pragma once

class ConnectingErrorViewController;
class PasscodeController;
class ServerEditor;
class SettingsController;
class WelcomeViewController;

// The builder of each interface file, for the table of InterfaceFiles.
void buildWelcomeInterface(WelcomeViewController& owner);
void buildConnectingErrorInterface(ConnectingErrorViewController& owner);
void buildPasscodeInterface(PasscodeController& owner);
void buildSettingsInterface(SettingsController& owner);
void buildServerEditorInterface(ServerEditor& owner);
