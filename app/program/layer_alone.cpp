// A layer of the app alone: see app/CMakeLists.txt. It never runs.
int main() { return 0; }
