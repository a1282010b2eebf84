#pragma once

// The desktop's implementations of the services the app calls, registered in this order:
// file chooser, secure credential store, print and share, preferences store.
void registerNativeServices();
