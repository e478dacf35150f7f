// The source of kiv_test_pch, the target that precompiles GoogleTest's and GoogleMock's
// headers for every test program (cmake/KivModules.cmake); it has no code of its own.
