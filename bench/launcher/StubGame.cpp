// A game that ends at once: what the launcher's benchmark starts.
int main()
{
    return 0;
}
