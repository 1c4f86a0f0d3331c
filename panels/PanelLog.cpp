/*
 * Defines the logging category that layoutGrid() writes its warning to.
 */
#include "panels/PanelLog.h"

Q_LOGGING_CATEGORY(lcPanels, "orvix.panels")
