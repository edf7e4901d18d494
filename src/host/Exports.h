#pragma once
/* The module's entry points for the host, with C linkage.
 *
 * Calling order: load the library (start-up runs), DBSync with the open connection,
 * Ex_F_RCurvaABC_Fornecedor as often as wanted, LibExit, unload. All on the host's
 * user-interface thread, one at a time. A failure comes back as a C++ exception derived
 * from std::exception. */

#if defined(__GNUC__)
#define CURVAABC_EXPORT __attribute__((visibility("default")))
#else
#define CURVAABC_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* connection: the host's open database connection: a sqlite3 handle for libcurvaabc.so,
 * an ODBC connection handle (SQLHDBC) for libcurvaabc-odbc.so. The first and third
 * arguments are not read. Reads and deletes the host's session rows. */
CURVAABC_EXPORT void DBSync(void *ignored1, void *connection, void *ignored3);
/* modal: only the low 8 bits count; zero opens the window modelessly. */
CURVAABC_EXPORT void Ex_F_RCurvaABC_Fornecedor(void *ignored, int modal);
CURVAABC_EXPORT void LibExit(void);

#ifdef __cplusplus
}
#endif
