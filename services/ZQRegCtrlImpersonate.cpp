#include "services/ZQRegCtrlImpersonate.h"

#include "platform/Security.h"

CZQRegCtrlImpersonate::CZQRegCtrlImpersonate() : impersonation_(TOKEN_ALL_ACCESS) {}

// Keys are closed while the thread still works as the console user; the
// impersonation ends after this body.
CZQRegCtrlImpersonate::~CZQRegCtrlImpersonate() { Close(); }
