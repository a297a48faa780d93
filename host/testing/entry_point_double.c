/* Test double of the application library's entry point: counts its calls. */
__attribute__((visibility("default"))) int vxr_test_entry_point_calls;

__attribute__((visibility("default"))) void vxr_app_main(void)
{
    ++vxr_test_entry_point_calls;
}
