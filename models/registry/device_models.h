#pragma once
// Every device model of the program, entered at start-up.
//
// A device model is known twice: by its runtime class, which loading a device document
// uses (the class name in the file decides), and by its factory for its device-type code,
// which the documents, the upload and the download use (the type name of the connected
// device decides). The models live in static libraries; entering them by explicit calls
// also keeps the linker from dropping a class that nothing else names.

// Enters the identification and generic devices of the catalogue and every transmitter
// model this program holds. True when every class and factory was accepted. Calling it
// again enters the same again.
bool RegisterDeviceModels();
