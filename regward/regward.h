#pragma once
/* Regward: opens a settings key of Kiv, and every key below it, to the group "users".
 *
 * Installation calls it so that programs running without administrator rights can write
 * below the keys it names. A key of the settings store is a directory; access is granted
 * through POSIX access-control lists: the group "users" gets read, write and search on
 * the key directories, as their access list and as their default list (so values files
 * and keys written later inherit it), and read and write on the files already there. */

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define REGWARD_API __attribute__((visibility("default")))
#else
#define REGWARD_API
#endif

/* Which settings store a key path is taken from. The values are those installers know
 * for the two registry roots. */
typedef unsigned long RegwardRoot;
#define REGWARD_ROOT_CURRENT_USER ((RegwardRoot)0x80000001UL)  /* the per-user profile store */
#define REGWARD_ROOT_LOCAL_MACHINE ((RegwardRoot)0x80000002UL) /* the machine-wide store */

/* Grants the group "users" full access to the key `subKeyPath` (backslash-separated,
 * case-insensitive, as the settings store takes it; null or empty names the store's root)
 * of the store `root`, and to every key below it. Returns 1 when the key itself was
 * changed, 0 otherwise; keys below it that cannot be changed are skipped silently.
 * Failures while building the new list are shown through the message hook; a key that
 * does not exist or cannot be read or changed fails silently. */
REGWARD_API int AddSecurityInfoToDesktopRegistryKeys(RegwardRoot root, const char* subKeyPath);

/* Receives each message text, with its caption or null for the default caption. */
typedef void (*RegwardMessageHook)(const char* text, const char* caption);

/* Installs the message hook and returns the previous one; null restores the default,
 * which writes the message as one line to standard error. */
REGWARD_API RegwardMessageHook RegwardSetMessageHook(RegwardMessageHook hook);

#ifdef __cplusplus
}
#endif
