// Linked with every object of app_base and only the libraries app_base links:
// a widget used in the base leaves its symbols undefined here, and the build
// stops. Never run.
int main()
{
    return 0;
}
