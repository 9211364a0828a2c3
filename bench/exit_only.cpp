// The cost of a process that does nothing: a static program that only exits.
int main()
{
    return 0;
}
