function data_same (observed, expected, what)
  % assert (observed, expected), failing with `what` before assert's report
  % (assert's own third argument is a tolerance, not a message).
  try
    assert (observed, expected);
  catch failure
    error ('%s\n%s', what, failure.message);
  end
end
