// Keeps the program library non-empty while its layers are being written.
